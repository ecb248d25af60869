# The input box's Help button: without a database it opens the help file of the message input
# box in a show window (the installation's file, from the data directory); with one it looks the topic up in
# the help manual man.txt/MANUAL, whose slot of that name names the help file to show; a
# manual without the topic says so.
@file send.rtf {\rtf1 How to send a message\par}
@ui open msg-input
@ui window InputBoxWClass
@ui click Help
@ui show windows
@ui eval "(db init:)"
@ui eval "(MANUAL mkw:)"
@ui click Help
@ui answer ok
@ui eval "(TAVI/TAVI new: man.txt/MANUAL)"
@ui eval "(man.txt/MANUAL as: sendMsgHelp : \"../send.rtf\")"
@ui click Help
@ui show window ../send.rtf
=> window TaviWClass "QUARN Browser"
=> window InputBoxWClass "Msg Input to QUARN"
=> window RichEdWClass "c:\\quarn\\man\\b-sendMsg.rtf"
=> db
=> MANUAL
=> World or object not registered:
=> box "QUARN Error" "Help manual sendMsgHelp is not found" [OK] error -> OK
=> (man.txt/MANUAL)
=> sendMsgHelp
=> window RichEdWClass "../send.rtf"
=>   rich 1001 "How to send a message\n"
