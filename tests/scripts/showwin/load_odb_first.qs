# Without an open database a text file is not shown: show: warns "Load ODB first". On the
# console (no windows) the same show: prints the file.
@file notes.txt first line
@ui answer ok
@ui eval "(\"notes.txt\" show:)"
@ui show windows
=> box "Warning" "Load ODB first" [OK] warning -> OK
=> "notes.txt"
