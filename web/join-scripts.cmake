# Writes OUTPUT: the page's scripts (SCRIPTS, a ;-list, in order) joined into one classic
# script, as a page from file:// loads classic scripts only.
file(WRITE ${OUTPUT} "// Generated from web/scripts/ by the build.\n'use strict';\n")
foreach(script ${SCRIPTS})
  file(READ ${script} text)
  get_filename_component(name ${script} NAME)
  file(APPEND ${OUTPUT} "\n// ---- ${name} ----\n${text}")
endforeach()
