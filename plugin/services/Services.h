#pragma once
// The one place that wires the services lower libraries call up through: the document's module
// types (the registry's), its patch managers (the patch layer's CPatchManager), its views (the
// panel's builder), the patch managers' plug automation (the panel's patch-memory mappers) and
// the older-SDK modules' panel part (the panel's owner-drawn faces).
// The plug-in's start-up calls it before the first document is read; tests call it in place of
// that start-up. Each service keeps its own installer, which answers the one it replaces, so
// that a test may lend a stand-in and put the wired one back (docs/services.md).
//
// GUI thread (the host's, or a test's), before any project is read; calling it again re-installs
// the same services.

namespace quillon {

void WireServices();

}  // namespace quillon
