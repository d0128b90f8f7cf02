# FindwxWidgets gives no imported targets and does not pass wxUSE_GUI=0 for the
# base library, so the two interface targets are made here from wx-config.
find_program(WX_CONFIG wx-config REQUIRED)

function(_quorix_wx_config out)
  execute_process(COMMAND ${WX_CONFIG} ${ARGN} OUTPUT_VARIABLE text
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(text UNIX_COMMAND "${text}")
  set(${out} ${text} PARENT_SCOPE)
endfunction()

function(_quorix_wx_target name cxxflags_args libs_args)
  _quorix_wx_config(cflags ${cxxflags_args})
  _quorix_wx_config(libs ${libs_args})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(includes "")
  set(defines "")
  set(options "")
  foreach(flag IN LISTS cflags)
    if(flag MATCHES "^-I(.*)")
      list(APPEND includes ${CMAKE_MATCH_1})
    elseif(flag MATCHES "^-DwxUSE_GUI")
      # Applied privately by quorix_headless(); propagating it would clash
      # with the GUI program, which links the headless libraries too.
    elseif(flag MATCHES "^-D(.*)")
      list(APPEND defines ${CMAKE_MATCH_1})
    else()
      list(APPEND options ${flag})
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_COMPILE_DEFINITIONS "${defines}"
    INTERFACE_COMPILE_OPTIONS "${options}"
    INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

_quorix_wx_target(wx::base "--cxxflags;base" "--libs;base")
if(QUORIX_BUILD_APP)
  _quorix_wx_target(wx::gui "--cxxflags" "--libs;std")
endif()

# Headless code (core libraries, their tests) compiles without the GUI parts.
function(quorix_headless target)
  target_compile_definitions(${target} PRIVATE wxUSE_GUI=0)
  target_link_libraries(${target} PUBLIC wx::base)
endfunction()
