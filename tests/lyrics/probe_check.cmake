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

# Long texts print their first 4,096 bytes, cut between characters and escapes, and "\t(cut)".
set(work ${CMAKE_CURRENT_BINARY_DIR}/probe-long)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
string(REPEAT "a" 4095 a4095)
string(REPEAT "b" 100000 b100000)
string(REPEAT "歌" 3000 song3000)
string(REPEAT "歌" 1365 song1365)
string(ASCII 239 187 191 bom)
file(WRITE ${work}/long.lrc
  "${bom}[00:01.00][00:02.00]${b100000}\r\n[00:03.00]${a4095}a\r\n[00:04.00]${a4095}\\\r\n"
  "[00:05.00]${song3000}\r\n")
string(SUBSTRING "${b100000}" 0 4096 b4096)
set(want_long "1000\t${b4096}\t(cut)\n2000\t${b4096}\t(cut)\n3000\t${a4095}a\n")
string(APPEND want_long "4000\t${a4095}\t(cut)\n5000\t${song1365}\t(cut)\n")
run_probe(${work}/long.lrc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL want_long)
  string(LENGTH "${out}" got)
  message(FATAL_ERROR "long lines: exit ${rc}, ${got} bytes of output\n${err}")
endif()
file(REMOVE_RECURSE ${work})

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
