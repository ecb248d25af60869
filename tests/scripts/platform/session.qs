# A headless window session driven by an event script: the console title, lines evaluated as
# the console would, echo; output of the program and of the script in the order of the lines.
@ui show console
@ui eval "(1 +: 2 3)"
@ui echo after the sum
@ui show windows
=> console "QUARN Console"
=> 6
=> after the sum
=> window TaviWClass "QUARN Browser" hidden
=> window QuarnLogo "                                          Welcome to                        "
