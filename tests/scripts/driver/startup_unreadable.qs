# A start-up file that cannot be opened (here a directory) is reported, and batch mode ends.
@file .tavi/inside x
(1 +: 2)
=> Cannot open the file <tmp>/.tavi
