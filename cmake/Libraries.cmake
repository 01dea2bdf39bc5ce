# The two shipped libraries: the same objects under two names, neither linking the other. Each has a web module
# and an HTTPS module of its own, which it loads from beside itself on first use.

get_property(floors GLOBAL PROPERTY QUORRIN_FLOORS)
list(TRANSFORM floors REPLACE ".+" "$<TARGET_OBJECTS:\\0>" OUTPUT_VARIABLE objects)
set(exports ${CMAKE_CURRENT_LIST_DIR}/exports.map)
set(web_exports ${CMAKE_CURRENT_LIST_DIR}/web_module_exports.map)
set(https_exports ${CMAKE_CURRENT_LIST_DIR}/https_module_exports.map)
# `nodelete`: the SDK's threads, and WebKit's, outlive a dlclose.
set(hardening -z,relro,-z,now,-z,noexecstack,-z,nodelete)

set(QUORRIN_MODULES Quorrin QuorrinCore)
set(QUORRIN_WEB_MODULES)
set(QUORRIN_HTTPS_MODULES)
foreach(module IN LISTS QUORRIN_MODULES)
  # The module lies in the folder of the library's resources, which an installed tree keeps beside the library.
  set(web_module ${module}-web)
  set(web_module_name ${module}_web)
  list(APPEND QUORRIN_WEB_MODULES ${web_module})
  add_library(${web_module} MODULE $<TARGET_OBJECTS:quorrin_web_module>)
  target_link_libraries(${web_module} PRIVATE PkgConfig::GTK PkgConfig::WEBKIT Threads::Threads)
  target_link_options(${web_module} PRIVATE LINKER:--version-script=${web_exports},${hardening})
  set_target_properties(${web_module} PROPERTIES PREFIX "" OUTPUT_NAME ${web_module_name} LINK_DEPENDS ${web_exports}
                                                 LIBRARY_OUTPUT_DIRECTORY ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/quorrin)

  set(https_module ${module}-https)
  set(https_module_name ${module}_https)
  list(APPEND QUORRIN_HTTPS_MODULES ${https_module})
  add_library(${https_module} MODULE $<TARGET_OBJECTS:quorrin_https_module>)
  target_link_libraries(${https_module} PRIVATE CURL::libcurl OpenSSL::Crypto OpenSSL::SSL Threads::Threads)
  target_link_options(${https_module} PRIVATE LINKER:--version-script=${https_exports},${hardening})
  set_target_properties(
    ${https_module} PROPERTIES PREFIX "" OUTPUT_NAME ${https_module_name} LINK_DEPENDS ${https_exports}
                               LIBRARY_OUTPUT_DIRECTORY ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/quorrin)

  add_library(${module} SHARED ${objects} platform/linux/module_name.cpp)
  add_library(Quorrin::${module} ALIAS ${module})
  target_compile_features(${module} PUBLIC cxx_std_20)
  target_compile_definitions(
    ${module} PRIVATE QUORRIN_MODULE_NAME="${module}" QUORRIN_WEB_MODULE="quorrin/${web_module_name}.so"
                      QUORRIN_HTTPS_MODULE="quorrin/${https_module_name}.so")
  target_include_directories(${module} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                              $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/native/include>)
  target_link_libraries(${module} PRIVATE ${floors})
  target_link_options(${module} PRIVATE LINKER:--version-script=${exports},${hardening})
  set_target_properties(${module} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                                             LINK_DEPENDS ${exports})
  add_dependencies(${module} ${web_module} ${https_module})

  if(NOT QUORRIN_SANITIZERS)
    target_link_options(${module} PRIVATE LINKER:--no-undefined)
    target_link_options(${web_module} PRIVATE LINKER:--no-undefined)
    target_link_options(${https_module} PRIVATE LINKER:--no-undefined)
  endif()
endforeach()
