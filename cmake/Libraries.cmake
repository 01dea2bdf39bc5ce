# The two shipped libraries: the same objects under two names, neither linking the other.

get_property(floors GLOBAL PROPERTY QUORRIN_FLOORS)
list(TRANSFORM floors REPLACE ".+" "$<TARGET_OBJECTS:\\0>" OUTPUT_VARIABLE objects)
set(exports ${CMAKE_CURRENT_LIST_DIR}/exports.map)

set(QUORRIN_MODULES Quorrin QuorrinCore)
foreach(module IN LISTS QUORRIN_MODULES)
  add_library(${module} SHARED ${objects} platform/linux/module_name.cpp)
  add_library(Quorrin::${module} ALIAS ${module})
  target_compile_features(${module} PUBLIC cxx_std_20)
  target_compile_definitions(${module} PRIVATE QUORRIN_MODULE_NAME="${module}")
  target_include_directories(${module} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                              $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/native/include>)
  target_link_libraries(${module} PRIVATE ${floors})
  # `nodelete`: the SDK's threads outlive a dlclose.
  target_link_options(${module} PRIVATE LINKER:--version-script=${exports},-z,relro,-z,now,-z,noexecstack,-z,nodelete)
  if(NOT QUORRIN_SANITIZERS)
    target_link_options(${module} PRIVATE LINKER:--no-undefined)
  endif()
  set_target_properties(${module} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                                             LINK_DEPENDS ${exports})
endforeach()
