// A source with one warning that g++ and clang both give (-Wunused-variable): a build made as CI
// makes it must fail on it. Built only by the test AWarningFailsTheBuild.
int PlantedWarning() {
  int unused = 0;
  return 1;
}
