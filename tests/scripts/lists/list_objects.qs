# listobj: stores a list as the slots of an object under ListObj/TAVI. Storing into a name
# that exists already reuses that object and warns while error output is on.
(db init:)
=> db
(W mkw:)
=> W
((a b c)' listobj: Abc) (Abc listmsg:)
=> Abc (a b c)
((d e)' listobj: Abc)
=> Warning: Abc overwriten or error: ListObj/TAVI does not exist
=> Abc
(Abc listmsg:)
=> (d e)
(TAVI error_off:) ((f)' listobj: Abc) (Abc listmsg:)
=> 0 Abc (f)
=> Object DataBase is updated!
