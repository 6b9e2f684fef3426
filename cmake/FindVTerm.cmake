# Finds libvterm, the terminal emulator library the renderer's tests replay its output into.
# Defines VTerm_FOUND and the imported target VTerm::VTerm.
find_path(VTERM_INCLUDE_DIR vterm.h)
find_library(VTERM_LIBRARY vterm)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(VTerm REQUIRED_VARS VTERM_LIBRARY VTERM_INCLUDE_DIR)
if(VTerm_FOUND AND NOT TARGET VTerm::VTerm)
  add_library(VTerm::VTerm UNKNOWN IMPORTED)
  set_target_properties(VTerm::VTerm PROPERTIES
    IMPORTED_LOCATION "${VTERM_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${VTERM_INCLUDE_DIR}")
endif()
mark_as_advanced(VTERM_INCLUDE_DIR VTERM_LIBRARY)
