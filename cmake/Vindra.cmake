# Source sorting rule: host-facing code (tools, windows, reading the drawing through the host) lives in a
# `ui/` subfolder of its domain folder and goes into vindra_ui, as do the folders that are host-facing as a
# whole (plugin/ and passes_tool/); the files directly in a domain folder are that domain's static library.
# The tool frame that every tool uses (frame/) is its own library below vindra_ui; plugin/ sits on top.

set(VINDRA_DOMAIN_LIBS "")
set(VINDRA_DOMAIN_FOLDERS spatial formats plots terrain passes machines sampling john_deere earthworks)

# vindra_domain(<folder> [DEPS <folder>...]) -> target vindra_<folder>
function(vindra_domain folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.h")
    set(deps "")
    foreach(d IN LISTS ARG_DEPS)
        list(APPEND deps vindra_${d})
    endforeach()
    set(cpp "${sources}")
    list(FILTER cpp INCLUDE REGEX "\\.cpp$")
    if(cpp)
        add_library(vindra_${folder} STATIC ${sources})
        target_include_directories(vindra_${folder} PUBLIC "${CMAKE_SOURCE_DIR}")
        target_link_libraries(vindra_${folder} PUBLIC ${deps} Qt6::Core Qt6::Gui)
    else()
        add_library(vindra_${folder} INTERFACE)
        target_include_directories(vindra_${folder} INTERFACE "${CMAKE_SOURCE_DIR}")
        target_link_libraries(vindra_${folder} INTERFACE ${deps} Qt6::Core Qt6::Gui)
    endif()
    set(VINDRA_DOMAIN_LIBS ${VINDRA_DOMAIN_LIBS} vindra_${folder} PARENT_SCOPE)
endfunction()

# vindra_frame: drawing-lifetime check, stored settings, theme, the table placed in the drawing.
function(vindra_frame_library)
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/frame/*.cpp" "${CMAKE_SOURCE_DIR}/frame/*.h")
    add_library(vindra_frame STATIC ${sources})
    target_include_directories(vindra_frame PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(vindra_frame PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets)
endfunction()

function(vindra_ui_library)
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/plugin/*.cpp" "${CMAKE_SOURCE_DIR}/plugin/*.h"
         "${CMAKE_SOURCE_DIR}/passes_tool/*.cpp" "${CMAKE_SOURCE_DIR}/passes_tool/*.h")
    list(FILTER sources EXCLUDE REGEX "/VindraModule\\.(cpp|h)$")
    foreach(folder IN LISTS VINDRA_DOMAIN_FOLDERS)
        file(GLOB files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/ui/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/ui/*.h")
        list(APPEND sources ${files})
    endforeach()
    add_library(vindra_ui STATIC ${sources})
    target_include_directories(vindra_ui PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(vindra_ui PUBLIC vindra_frame ${VINDRA_DOMAIN_LIBS} Qt6::Core Qt6::Gui Qt6::Widgets)
endfunction()
