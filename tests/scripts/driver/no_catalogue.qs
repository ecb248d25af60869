# Without ERROR.msg the program ends with status 1 as soon as it has a diagnostic to print.
@file empty/.keep x
@env ERROR=empty
(1 +: 2)
(5 /: 0)
(2 +: 2)
=> 3
=> ERROR.msg file is not correctly installed.: No such file or directory
@exit 1
