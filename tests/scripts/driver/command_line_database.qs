# A database named on the command line by a relative path is opened from the directory the
# program started in, even when the start-up file has opened a database (and so moved into
# its directory) first; the named database's directory is then the working directory.
@args sub/db/db.qrn
@env QUARNODB=catalogue
@tavi (sub/db init:)
("pwd" shell:) (x getdir:) (x gaw:)
=> <tmp>/sub/db
=> "pwd" db TAVI
=> Update? yes                   ************ Bye Q U A R N ***********
