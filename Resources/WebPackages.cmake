# The app's own npm packages (Resources/web/package.json, installed by scripts/setup.sh): the icon set
# behind every image name of images/image-map.json and the chart library of the HTML templates. Both
# are copied into the build's Resources with their licences; the app never loads them from the network.
#
# Sets `web_package_outputs` (the files it stages) in the including scope.
set(npm_modules "${CMAKE_CURRENT_SOURCE_DIR}/web/node_modules")
set(icon_set "${npm_modules}/lucide-static")
set(chart_lib "${npm_modules}/chart.js")
set(image_map "${CMAKE_CURRENT_SOURCE_DIR}/images/image-map.json")
set(web_package_outputs "")

# Configure again once the packages are (re)installed.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${npm_modules}/.package-lock.json" "${image_map}")

if(NOT EXISTS "${icon_set}/icons" OR NOT EXISTS "${chart_lib}/dist/chart.umd.min.js")
  message(WARNING "The app's icon set and chart library are not installed: run scripts/setup.sh "
                  "(or: cd Resources/web && npm ci). The build stops until they are.")
  add_custom_target(brivane_web_packages
    COMMAND ${CMAKE_COMMAND} -E echo "Missing Resources/web/node_modules: run scripts/setup.sh (or: cd Resources/web && npm ci)"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
  return()
endif()

function(stage_copy from to)
  add_custom_command(OUTPUT "${to}" COMMAND ${CMAKE_COMMAND} -E copy "${from}" "${to}" DEPENDS "${from}")
  set(web_package_outputs ${web_package_outputs} "${to}" PARENT_SCOPE)
endfunction()

# Icons: one file per icon and colour, named as fnd::ImageCatalog::stagedFile names it.
file(READ "${image_map}" map)
string(JSON default_color GET "${map}" color)
string(JSON count LENGTH "${map}" images)
math(EXPR last "${count} - 1")
set(staged "")
foreach(i RANGE ${last})
  string(JSON name MEMBER "${map}" images ${i})
  string(JSON icon GET "${map}" images "${name}" icon)
  string(JSON color ERROR_VARIABLE no_color GET "${map}" images "${name}" color)
  if(no_color)
    set(color "${default_color}")
  endif()
  if(NOT EXISTS "${icon_set}/icons/${icon}.svg")
    message(FATAL_ERROR "images/image-map.json: \"${name}\" names the icon \"${icon}\", which the icon set lacks")
  endif()
  if(NOT color MATCHES "^#[0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]$")
    message(FATAL_ERROR "images/image-map.json: \"${name}\" has the colour \"${color}\"; use #rrggbb")
  endif()
  string(SUBSTRING "${color}" 1 -1 hex)
  string(TOLOWER "${hex}" hex)
  set(out "${BRIVANE_RESOURCES_BUILD}/images/icons/${icon}.${hex}.svg")
  if(NOT out IN_LIST staged)
    list(APPEND staged "${out}")
    add_custom_command(OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${icon_set}/icons/${icon}.svg -DTARGET=${out} -DCOLOR=${color}
              -P "${CMAKE_CURRENT_SOURCE_DIR}/StageIcon.cmake"
      DEPENDS "${icon_set}/icons/${icon}.svg" "${CMAKE_CURRENT_SOURCE_DIR}/StageIcon.cmake")
  endif()
endforeach()
list(APPEND web_package_outputs ${staged})
stage_copy("${icon_set}/LICENSE" "${BRIVANE_RESOURCES_BUILD}/images/icons/LICENSE")

# The chart library for templates (loaded as "lib/chart.umd.min.js" against the resources folder).
stage_copy("${chart_lib}/dist/chart.umd.min.js" "${BRIVANE_RESOURCES_BUILD}/lib/chart.umd.min.js")
stage_copy("${chart_lib}/LICENSE.md" "${BRIVANE_RESOURCES_BUILD}/lib/chart.js-LICENSE.md")
# chart.umd.min.js bundles its colour helper; its licence goes along.
stage_copy("${npm_modules}/@kurkle/color/LICENSE" "${BRIVANE_RESOURCES_BUILD}/lib/kurkle-color-LICENSE")

add_custom_target(brivane_web_packages DEPENDS ${web_package_outputs})
