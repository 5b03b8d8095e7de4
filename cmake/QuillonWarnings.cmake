# One place for the compiler warnings every target of ours uses.
add_library(quillon_warnings INTERFACE)
target_compile_options(quillon_warnings INTERFACE
  -Wall -Wextra -Wno-unused-parameter
  # Aggregates of pin and record specs leave their trailing fields to the member defaults.
  -Wno-missing-field-initializers)
