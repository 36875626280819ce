# cmake -DSOURCE=icon.svg -DTARGET=out.svg -DCOLOR=#rrggbb -P StageIcon.cmake
# Copies one icon of the icon set with its lines drawn in COLOR (the set draws in currentColor).
file(READ "${SOURCE}" svg)
string(REPLACE "currentColor" "${COLOR}" svg "${svg}")
file(WRITE "${TARGET}" "${svg}")
