# The input box's Help button: without a database it names the help file of the message input
# box; with one it looks the topic up in the help manual man.txt/MANUAL, whose slot of that
# name names the help file; a manual without the topic says so.
@ui open msg-input
@ui window InputBoxWClass
@ui click Help
@ui answer ok
@ui eval "(db init:)"
@ui eval "(MANUAL mkw:)"
@ui click Help
@ui answer ok
@ui eval "(TAVI/TAVI new: man.txt/MANUAL)"
@ui eval "(man.txt/MANUAL as: sendMsgHelp : \"help/send.rtf\")"
@ui click Help
@ui answer ok
=> box "QUARN Help" "Help file: c:\\quarn\\man\\b-sendMsg.rtf" [OK] information -> OK
=> db
=> MANUAL
=> World or object not registered:
=> box "QUARN Error" "Help manual sendMsgHelp is not found" [OK] error -> OK
=> (man.txt/MANUAL)
=> sendMsgHelp
=> box "QUARN Help" "Help file: help/send.rtf" [OK] information -> OK
