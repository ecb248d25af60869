# "&Out File" chooses the current output file: print: then writes there instead of the console
# (the file is appended to); "&CloseFile" brings the output back to the console. Cancelling the
# dialog leaves the console in use.
@file log.txt first line
@ui window QuarnLogo
@ui click window
@ui window TaviWClass
@ui file log.txt
@ui choose &File "&Out File" &OpenFile
@ui eval "(x print: \"to the file\")"
@ui choose &File "&Out File" &CloseFile
@ui eval "(x print: \"to the console\")"
@ui eval "(\"cat log.txt\" shell:)"
@ui file cancel
@ui choose &File "&Out File" &OpenFile
@ui eval "(x print: \"still the console\")"
=> file-open "Specify Output File-Name" -> "log.txt"
=> to the console
=> first line
=> to the file
=> "cat log.txt"
=> file-open "Specify Output File-Name" -> cancel
=> still the console
