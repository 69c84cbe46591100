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

# --at: the line the view highlights, the file's offset (-1000: a second later) applied.
foreach(check "0;1\t" "2999;2\t" "3000;3\t第一 行" "4999;3\t第一 行" "5000;4\ttwo" "-999001;0\t")
  list(GET check 0 at)
  list(GET check 1 want)
  run_probe(${DATA}/offset.lrc --at ${at})
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "${want}\n")
    message(FATAL_ERROR "--at ${at}: exit ${rc}, output '${out}', expected '${want}'\n${err}")
  endif()
endforeach()
foreach(bad "x" "12x" "99999999999")
  run_probe(${DATA}/offset.lrc --at ${bad})
  if(NOT rc EQUAL 2 OR NOT out STREQUAL "")
    message(FATAL_ERROR "--at ${bad}: exit ${rc}, output '${out}'")
  endif()
endforeach()

# Special files never block the probe, and a lyric file whose name is not UTF-8 reads by its bytes.
set(work ${CMAKE_CURRENT_BINARY_DIR}/probe-names)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
execute_process(COMMAND mkfifo ${work}/fifo.lrc RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mkfifo failed")
endif()
foreach(special ${work}/fifo.lrc ${work} /dev/zero)
  execute_process(COMMAND ${PROBE} lyrics ${special} TIMEOUT 20
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "${special}: exit ${rc}, output '${out}', errors '${err}'")
  endif()
endforeach()
execute_process(
  COMMAND sh -c "name=\"$(printf '${work}/\\326\\320\\377.lrc')\" && cp \"$1\" \"$name\" && \"$2\" lyrics \"$name\""
          sh ${DATA}/probe.lrc ${PROBE}
  TIMEOUT 20 OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "GBK name: exit ${rc}, output:\n${out}\nexpected:\n${expected}\n${err}")
endif()
file(REMOVE_RECURSE ${work})
