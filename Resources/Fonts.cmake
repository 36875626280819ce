# The fonts the page draws with and the app measures text with (fonts/fonts.json): one chain of
# families, each character taking the first family that has it. The files come from Debian's font
# packages, which scripts/setup.sh installs at pinned versions; they are copied into the build's
# Resources with their licences, and the app serves them to the page itself.
#
# Sets `font_outputs` (the files it stages) in the including scope.
set(font_table "${CMAKE_CURRENT_SOURCE_DIR}/fonts/fonts.json")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${font_table}")
set(font_outputs "")
set(fonts_missing "")

file(READ "${font_table}" table)
string(JSON count LENGTH "${table}" fonts)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON family GET "${table}" fonts ${i} family)
  string(JSON from GET "${table}" fonts ${i} from)
  string(JSON licence GET "${table}" fonts ${i} licence)
  string(REPLACE " " "" stem "${family}")
  set(sources "${licence}")
  set(targets "${BRIVANE_RESOURCES_BUILD}/fonts/${stem}-copyright")
  foreach(weight IN ITEMS regular bold)
    string(JSON file GET "${table}" fonts ${i} ${weight})
    list(APPEND sources "${from}/${file}")
    list(APPEND targets "${BRIVANE_RESOURCES_BUILD}/fonts/${file}")
  endforeach()
  foreach(source target IN ZIP_LISTS sources targets)
    # A family with one face for both weights (the emoji) copies its file once.
    if(target IN_LIST font_outputs)
      continue()
    endif()
    if(NOT EXISTS "${source}")
      list(APPEND fonts_missing "${source}")
      continue()
    endif()
    add_custom_command(OUTPUT "${target}" COMMAND ${CMAKE_COMMAND} -E copy "${source}" "${target}" DEPENDS "${source}")
    list(APPEND font_outputs "${target}")
  endforeach()
endforeach()

if(fonts_missing)
  string(REPLACE ";" "\n  " listed "${fonts_missing}")
  message(WARNING "The app's fonts are not installed: run scripts/setup.sh. Missing:\n  ${listed}")
  add_custom_target(brivane_fonts
    COMMAND ${CMAKE_COMMAND} -E echo "The app's fonts are not installed: run scripts/setup.sh"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
else()
  add_custom_target(brivane_fonts DEPENDS ${font_outputs})
endif()
