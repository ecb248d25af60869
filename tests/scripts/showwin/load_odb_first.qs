# Without an open database a text file is not shown in a window: show: warns "Load ODB first"
# and opens nothing.
@file notes.txt first line
@ui answer ok
@ui eval "(\"notes.txt\" show:)"
@ui show windows
=> box "Warning" "Load ODB first" [OK] warning -> OK
=> "notes.txt"
=> window TaviWClass "QUARN Browser" hidden
=> window QuarnLogo "                                          Welcome to                        "
