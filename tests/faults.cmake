# Objects that make one library call of the program's start-up fail when
# preloaded: set_gfx_mode, and create_bitmap for the screen-sized buffer.
# Built with the tests, and alone in a cross build, whose program the host's
# tests run under emulation.
add_library(fail_gfx_mode MODULE ${CMAKE_CURRENT_LIST_DIR}/e2e/fail_gfx_mode.c)
add_library(fail_create_bitmap MODULE ${CMAKE_CURRENT_LIST_DIR}/e2e/fail_create_bitmap.c)
foreach(preload fail_gfx_mode fail_create_bitmap)
  # Preloaded into a program that may carry the sanitizers' runtime; the
  # object itself stays plain.
  target_compile_options(${preload} PRIVATE -fno-sanitize=all)
  target_link_options(${preload} PRIVATE -fno-sanitize=all)
  set_target_properties(${preload} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
endforeach()
target_link_libraries(fail_create_bitmap PRIVATE ${CMAKE_DL_LIBS})
