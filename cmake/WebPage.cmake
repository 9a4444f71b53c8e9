# The web program as one page (scripts/package-web.sh copies it into dist/):
# lifetoy.html, built from data/web/shell.html with the program and its
# WebAssembly inside, so that it needs nothing beside it, not even a server.
# The same source makes the same bytes: nothing of the time or of the
# build's paths is written into it.
set(LIFETOY_WEB_SHELL ${PROJECT_SOURCE_DIR}/data/web/shell.html)
set_target_properties(lifetoy PROPERTIES SUFFIX .html)
set_property(TARGET lifetoy APPEND PROPERTY LINK_DEPENDS ${LIFETOY_WEB_SHELL})
# The program yields and waits only by direct calls (pump_input,
# wait_for_input), so Asyncify leaves every indirect call as it is: the
# library's many keep their size and speed. Emscripten 3.1.6's HTML
# minifier fails on optimised builds. The page holds no file system: the
# program reads no files, and the library takes a missing configuration
# file for none. The memory grows with the canvas, whose picture the web
# graphics driver holds enlarged: a window of 2560 x 1440 points at a
# device pixel ratio of 2 gives a canvas of 3600 x 2700 pixels, 39 MB,
# where the fixed 16 MB aborted the program when the room grew.
target_link_options(lifetoy PRIVATE
  --shell-file=${LIFETOY_WEB_SHELL} -sSINGLE_FILE -sMINIFY_HTML=0 -sENVIRONMENT=web
  -sASYNCIFY_IGNORE_INDIRECT -sFILESYSTEM=0 -sMALLOC=emmalloc -sALLOW_MEMORY_GROWTH=1)
# Emscripten's JavaScript optimiser runs under node, which finds Debian's
# acorn only through NODE_PATH.
set_property(TARGET lifetoy PROPERTY CXX_LINKER_LAUNCHER
             ${CMAKE_COMMAND} -E env NODE_PATH=${LIFETOY_NODE_PATH})
