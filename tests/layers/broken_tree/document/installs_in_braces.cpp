// A service installed from braces at namespace scope.
const auto kPrevious{SetModuleViewLink(&kLink)};
