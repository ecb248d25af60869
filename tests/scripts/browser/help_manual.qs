# The demonstration database's help manual: every help topic of the input boxes is a slot of
# man.txt/MANUAL naming a help file, and each file opens from the database directory once the
# installation's help files are copied into its directory man (as scripts/quarn-demo.sh does).
@env QUARNODB=catalogue
("cp $ERROR/demo.qrs ." shell:)
(db init: "../demo.qrs")
("cp -R $ERROR/man ." shell:)
=> "cp $ERROR/demo.qrs ."
=> db
=> "cp -R $ERROR/man ."
(`(sendMsgHelp mkwHelp newHelp narcHelp referHelp vasHelp darcHelp mkcardHelp mktextHelp amHelp asHelp edMetHelp edSltHelp refermHelp findwHelp findaHelp finddHelp editHelp) loop: `?t `(NIL print: ?t (man.txt/MANUAL gv: ?t) ((((man.txt/MANUAL gv: ?t) fopen: r) fclose:) if: then: opens else: missing) "\n"))
=> sendMsgHelp man/b-sendMsg.rtf opens
=> mkwHelp man/b-mkw.rtf opens
=> newHelp man/b-new.rtf opens
=> narcHelp man/b-narc.rtf opens
=> referHelp man/b-refer.rtf opens
=> vasHelp man/b-vas.rtf opens
=> darcHelp man/b-darc.rtf opens
=> mkcardHelp man/b-mkcard.rtf opens
=> mktextHelp man/b-mktext.rtf opens
=> amHelp man/b-am.rtf opens
=> asHelp man/b-as.rtf opens
=> edMetHelp man/b-edMet.rtf opens
=> edSltHelp man/b-edSlt.rtf opens
=> refermHelp man/b-referm.rtf opens
=> findwHelp man/b-findw.rtf opens
=> findaHelp man/b-finda.rtf opens
=> finddHelp man/b-findd.rtf opens
=> editHelp man/b-editCard.rtf opens
=> Object DataBase is updated!
