# The web build: the library and the viewer compiled by emscripten into a page (index.html,
# cubesphere.js, cubesphere.wasm and cubesphere.data with the cube-map faces). scripts/web.sh
# drives it; by hand:
#   emcmake cmake -S . -B build/web-cmake -DCMAKE_BUILD_TYPE=Release \
#     -DCUBESPHERE_WEB_FACES=<folder with earth_cubemap0.bmp .. earth_cubemap5.bmp>
#   cmake --build build/web-cmake
set(CUBESPHERE_WEB_FACES "" CACHE PATH
    "Folder whose earth_cubemap0.bmp .. earth_cubemap5.bmp the page packs; empty: no faces")
set(CUBESPHERE_WEB_OUTPUT ${CMAKE_BINARY_DIR}/page CACHE PATH "Where the page is written")
add_subdirectory(src)
add_subdirectory(bench/web)
