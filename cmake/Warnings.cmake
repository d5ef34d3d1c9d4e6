# Every target of the project compiles warning-free; warnings are errors.
add_library(grelm_warnings INTERFACE)
target_compile_options(grelm_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Wnull-dereference -Wformat=2 -Werror)
