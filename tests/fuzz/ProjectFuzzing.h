#pragma once
// What the fuzz targets that read a whole project set up once per process: the module registry
// linked to the document, the plug-in's project reader, and message boxes that answer nothing.

namespace quillon::fuzz {

void SetUpProjectReading();

}  // namespace quillon::fuzz
