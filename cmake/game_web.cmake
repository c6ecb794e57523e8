# The web page (src/platform/web_console.cpp and web_page.html): one self-contained
# oneline.html, the WebAssembly inside it, that plays opened from disk; and the web app, app/,
# ready to copy to any static host. The pause unwinds to the browser and comes back
# (ASYNCIFY), so the frame loop stays one loop.
add_library(oneline_platform STATIC ${PROJECT_SOURCE_DIR}/src/platform/web_console.cpp)
target_link_libraries(oneline_platform PUBLIC oneline_game PRIVATE oneline_flags)

add_executable(oneline ${PROJECT_SOURCE_DIR}/src/app/main.cpp)
target_link_libraries(oneline PRIVATE oneline_game oneline_platform oneline_flags)
set_target_properties(oneline PROPERTIES SUFFIX .html)
set(web_page ${PROJECT_SOURCE_DIR}/src/platform/web_page.html)
# Its small WebAssembly compiles at once from the page's own bytes: compiled asynchronously, it
# would first be fetched from a data: address, which the page's policy refuses.
target_link_options(oneline PRIVATE -sASYNCIFY -sSINGLE_FILE=1 -sENVIRONMENT=web
                    -sWASM_ASYNC_COMPILATION=0 -sMINIFY_HTML=0 "SHELL:--shell-file ${web_page}")
set_property(TARGET oneline APPEND PROPERTY LINK_DEPENDS ${web_page})
# Debian's emscripten runs its JavaScript optimizer with node, which finds Debian's acorn only
# through NODE_PATH.
if(EXISTS /usr/share/nodejs/acorn)
  set_property(TARGET oneline PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=/usr/share/nodejs")
endif()

# The web app: the page as app/index.html, with its manifest, service worker and icons (the
# game's own, packaging/icons), made again with each link of the page.
set(web_app ${PROJECT_SOURCE_DIR}/src/platform/web_app)
set(icons ${PROJECT_SOURCE_DIR}/packaging/icons)
add_custom_command(TARGET oneline POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -DPAGE=$<TARGET_FILE:oneline> -DSOURCE=${web_app}
                           -DICONS=${icons} -DAPP=${PROJECT_BINARY_DIR}/app
                           -P ${CMAKE_CURRENT_LIST_DIR}/web_app.cmake
                   VERBATIM)
set_property(TARGET oneline APPEND PROPERTY LINK_DEPENDS ${web_app}/manifest.webmanifest
             ${web_app}/sw.js ${icons}/192.png ${icons}/512.png ${icons}/maskable-512.png
             ${CMAKE_CURRENT_LIST_DIR}/web_app.cmake)
