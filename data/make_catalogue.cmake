# Builds the message catalogue ERROR.msg from its source messages.txt.
#
#   cmake -DIN=<messages.txt> -DOUT=<ERROR.msg> -P make_catalogue.cmake
#
# Source: lines "NNN<TAB>text" in strictly ascending order of NNN; '#' lines and empty lines
# are comments. Output: record n at byte 80 * n, holding the text, a line feed and blanks up
# to 80 bytes. Numbers from 0 to the highest one that the source does not list get the
# placeholder text "unused message NNN", so that every record stays at its offset.
#
# The script refuses (fatal error, no output written) malformed lines, numbers out of order
# or repeated, texts that are empty, longer than 78 characters, or that hold anything but
# printable ASCII. Texts are handled as plain strings throughout (never as CMake lists), so
# ';', '[' or '\' in a text are kept as they are.

cmake_minimum_required(VERSION 3.22)

if(NOT DEFINED IN OR NOT DEFINED OUT)
  message(FATAL_ERROR "usage: cmake -DIN=messages.txt -DOUT=ERROR.msg -P make_catalogue.cmake")
endif()

set(record_size 80)
set(max_text 78)        # visible characters: text + line feed + at least one padding byte

file(READ "${IN}" content)
string(REPLACE "\r" "" content "${content}")
if(NOT content MATCHES "\n$")
  string(APPEND content "\n")
endif()

set(last -1)
set(line_no 0)
string(LENGTH "${content}" remaining)
while(remaining GREATER 0)
  string(FIND "${content}" "\n" eol)
  string(SUBSTRING "${content}" 0 ${eol} line)
  math(EXPR next "${eol} + 1")
  string(SUBSTRING "${content}" ${next} -1 content)
  string(LENGTH "${content}" remaining)
  math(EXPR line_no "${line_no} + 1")

  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^([0-9][0-9][0-9])\t(.*)$")
    message(FATAL_ERROR "${IN}:${line_no}: expected NNN<TAB>text")
  endif()
  set(digits "${CMAKE_MATCH_1}")
  set(text "${CMAKE_MATCH_2}")
  string(REGEX REPLACE "^0+([0-9])" "\\1" number "${digits}")

  if(number LESS_EQUAL last)
    message(FATAL_ERROR "${IN}:${line_no}: message ${digits} is out of order or repeated")
  endif()
  string(LENGTH "${text}" length)
  if(length EQUAL 0)
    message(FATAL_ERROR "${IN}:${line_no}: message ${digits} has no text")
  endif()
  if(length GREATER max_text)
    message(FATAL_ERROR
      "${IN}:${line_no}: message ${digits} has ${length} characters (at most ${max_text})")
  endif()
  if(text MATCHES "[^ -~]")
    message(FATAL_ERROR "${IN}:${line_no}: message ${digits} holds a character that is not printable ASCII")
  endif()

  set(text_${number} "${text}")
  set(last ${number})
endwhile()

if(last LESS 0)
  message(FATAL_ERROR "${IN}: no messages")
endif()

set(catalogue "")
foreach(n RANGE 0 ${last})
  if(DEFINED text_${n})
    set(text "${text_${n}}")
  else()
    if(n LESS 10)
      set(text "unused message 00${n}")
    elseif(n LESS 100)
      set(text "unused message 0${n}")
    else()
      set(text "unused message ${n}")
    endif()
  endif()
  string(LENGTH "${text}" length)
  math(EXPR pad "${record_size} - ${length} - 1")
  string(REPEAT " " ${pad} blanks)
  string(APPEND catalogue "${text}\n${blanks}")
endforeach()

# Write to a temporary name first, so that an interrupted build never leaves half a file.
file(WRITE "${OUT}.tmp" "${catalogue}")
file(RENAME "${OUT}.tmp" "${OUT}")
