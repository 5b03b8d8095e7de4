#pragma once
// Marks a function the audio thread runs in every block. The compiler gathers such functions into
// one stretch of code, so that a block met by caches and page tables gone cold while the host's
// thread slept pays for a few pages of code rather than a page for every function it calls.

#define QUILLON_AUDIO_PATH [[gnu::hot]]
