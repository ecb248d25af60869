# shell: runs its receiver as a command line; the listing appears in the console and the result
# is the receiver.
@file alpha.txt a
@file beta.txt b
("ls" shell:)
=> alpha.txt
=> beta.txt
=> "ls"
# With a file argument the command's output goes to that file and nothing to the console.
("ls" shell: list.txt)
=> "ls"
("cat list.txt" shell:)
=> alpha.txt
=> beta.txt
=> list.txt
=> "cat list.txt"
# The file argument only names a file: quotes, blanks and semicolons in it run nothing.
("echo hi" shell: "it's; touch pwned")
=> "echo hi"
("ls" shell:)
=> alpha.txt
=> beta.txt
=> it's; touch pwned
=> list.txt
=> "ls"
# Output printed before the command comes before the command's output. (The echo then shows
# print:'s empty name and a blank before the receiver.)
(NIL print: "first\n") ("echo second" shell:)
=> first
=> second
=>  "echo second"
# A receiver that is not a string gives NIL with message 392 and runs nothing.
(ls shell:)
=> shell: the receiver must be a string
=> NIL
(5 shell:)
=> shell: the receiver must be a string
=> NIL
# A command line longer than 127 characters is refused whole rather than cut.
("echo aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" shell: out.txt)
=> shell: the command line would be longer than 127 characters
=> NIL
("echo 123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901" shell:)
=> 123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901
=> "echo 123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901"
# A failing command is not noticed: the result is still the receiver.
("exit 3" shell:)
=> "exit 3"
