# Writes the build information: three lines "# <label> <value>", the label
# left-aligned in nine columns.  Run with -DSRC= -DOUT= -DMACHINE= -DEXTRAS=.
execute_process(COMMAND git -C ${SRC} rev-parse --short=12 HEAD
  OUTPUT_VARIABLE _rev OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0 OR _rev STREQUAL "")
  set(_rev "unknown")
endif()
file(WRITE ${OUT}.tmp "# source   ${_rev}\n# machine  ${MACHINE}\n# extras   ${EXTRAS}\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
