# Writes the kalimo-tool man page from the program's own --help, so the two list the same commands.
# cmake -DTOOL=path/to/kalimo-tool -DOUT=kalimo-tool.1 -DVERSION=x -P ToolManPage.cmake
execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "kalimo-tool --help failed (${rc})")
endif()
set(page ".TH KALIMO-TOOL 1 \"December 2026\" \"Kalimo ${VERSION}\" \"User Commands\"
.SH NAME
kalimo-tool \\- headless work on Kalimo albums, templates, settings, photos and shows
.SH SYNOPSIS
.B kalimo-tool
.I COMMAND
.RI [ ARGS ...]
.SH DESCRIPTION
.B kalimo-tool
does from a script what the windows of
.BR kalimo (1)
do: it reads and makes albums and templates, edits settings, prepares photos and plays or
renders shows. It uses the program folder of
.B kalimo
(for an installed copy
.IR $XDG_DATA_HOME/kalimo ,
or
.B KALIMO_HOME
when set).
.SH COMMANDS
")
string(REPLACE "\n" ";" lines "${help}")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(NOT line MATCHES "^kalimo-tool ")
    continue()
  endif()
  string(REPLACE "\\" "\\e" line "${line}")
  string(REPLACE "-" "\\-" line "${line}")
  string(APPEND page ".TP\n.B ${line}\n")
endforeach()
string(APPEND page ".SH EXIT STATUS
0 on success, 1 when the work failed (with a reason on standard error), 2 for a usage error.
.SH SEE ALSO
.BR kalimo (1)
")
file(WRITE ${OUT} "${page}")
