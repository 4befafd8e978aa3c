# The picture box, its PCX reader and its GIF check.
target_sources(quelvo_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/picturebox.cpp ${CMAKE_CURRENT_LIST_DIR}/picturebox.h
  ${CMAKE_CURRENT_LIST_DIR}/pcx.cpp ${CMAKE_CURRENT_LIST_DIR}/pcx.h
  ${CMAKE_CURRENT_LIST_DIR}/gifcheck.cpp ${CMAKE_CURRENT_LIST_DIR}/gifcheck.h)
# A library path, not an imported target: the static library carries it to every program.
find_library(QUELVO_GIF_LIBRARY gif REQUIRED)
find_path(QUELVO_GIF_INCLUDE gif_lib.h REQUIRED)
target_include_directories(quelvo_platform PRIVATE ${QUELVO_GIF_INCLUDE})
target_link_libraries(quelvo_platform PRIVATE ${QUELVO_GIF_LIBRARY})
