# Runs tavimo-probe lyrics on the fixture, on a missing file and without a file.
function(run_probe)
  execute_process(COMMAND ${PROBE} lyrics ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(rc "${rc}" PARENT_SCOPE)
endfunction()

run_probe(${DATA}/probe.lrc)
file(READ ${DATA}/probe.expected expected)
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "fixture: exit ${rc}, output:\n${out}\nexpected:\n${expected}\n${err}")
endif()

run_probe(${DATA}/no-such-file.lrc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "missing file: exit ${rc}, output '${out}', errors '${err}'")
endif()

run_probe()
if(NOT rc EQUAL 2 OR NOT out STREQUAL "" OR err STREQUAL "")
  message(FATAL_ERROR "usage error: exit ${rc}, output '${out}', errors '${err}'")
endif()
