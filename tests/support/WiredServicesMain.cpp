// The main of the test programs that link the patch layer and the panel: it wires the services as
// the plug-in's start-up does (WireServices), so that every test sees the plug-in's set-up; a test
// that lends a stand-in puts the wired service back when it ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/services/Services.h"

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  quillon::WireServices();
  return RUN_ALL_TESTS();
}
