# Warnings every target of ours builds with; a target opts in with
# target_link_libraries(<target> PRIVATE project_warnings).
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  -Wnull-dereference -Wimplicit-fallthrough)

# CI builds with warnings as errors, so that the build stays warning-free.
option(SOLVANTA_WERROR "Treat compiler warnings as errors" OFF)
if(SOLVANTA_WERROR)
  target_compile_options(project_warnings INTERFACE -Werror)
endif()
