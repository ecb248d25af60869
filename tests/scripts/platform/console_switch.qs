# --console keeps the terminal console (here: standard input) even where windows could open.
@args --console
(1 +: 2 3)
=> 6
