# Sixty changes inside one step spill the journal into the file STMP<pid> in a private
# directory under TMPDIR (never the working directory, which is the database directory;
# TMPDIR=tmp names the start directory's tmp); undoing the step removes it again.
@env QUARNODB=catalogue
@env TMPDIR=tmp
@file tmp/.keep
(db init:) (W mkw:) (TAVI/TAVI new: A)
=> db W (A/W)
(1 undo: (A as: n0 : 0) (A as: n1 : 1) (A as: n2 : 2) (A as: n3 : 3) (A as: n4 : 4) (A as: n5 : 5) (A as: n6 : 6) (A as: n7 : 7) (A as: n8 : 8) (A as: n9 : 9) (A as: n10 : 10) (A as: n11 : 11) (A as: n12 : 12) (A as: n13 : 13) (A as: n14 : 14) (A as: n15 : 15) (A as: n16 : 16) (A as: n17 : 17) (A as: n18 : 18) (A as: n19 : 19) (A as: n20 : 20) (A as: n21 : 21) (A as: n22 : 22) (A as: n23 : 23) (A as: n24 : 24) (A as: n25 : 25) (A as: n26 : 26) (A as: n27 : 27) (A as: n28 : 28) (A as: n29 : 29) (A as: n30 : 30) (A as: n31 : 31) (A as: n32 : 32) (A as: n33 : 33) (A as: n34 : 34) (A as: n35 : 35) (A as: n36 : 36) (A as: n37 : 37) (A as: n38 : 38) (A as: n39 : 39) (A as: n40 : 40) (A as: n41 : 41) (A as: n42 : 42) (A as: n43 : 43) (A as: n44 : 44) (A as: n45 : 45) (A as: n46 : 46) (A as: n47 : 47) (A as: n48 : 48) (A as: n49 : 49) (A as: n50 : 50) (A as: n51 : 51) (A as: n52 : 52) (A as: n53 : 53) (A as: n54 : 54) (A as: n55 : 55) (A as: n56 : 56) (A as: n57 : 57) (A as: n58 : 58) (A as: n59 : 59) ("ls ../tmp/*/ | sed 's/[0-9]*$//'" shell:) NIL)
=> STMP
=> NIL
("ls ../tmp/*/ | wc -l" shell:) ("ls | grep -c STMP" shell:)
=> 0
=> 0
=> "ls ../tmp/*/ | wc -l" "ls | grep -c STMP"
(A gv: n0) (A gv: n59) (A obidx: slt)
=> NIL NIL NIL
# Fifty-nine changes stay in memory.
(1 undo: (A as: n0 : 0) (A as: n1 : 1) (A as: n2 : 2) (A as: n3 : 3) (A as: n4 : 4) (A as: n5 : 5) (A as: n6 : 6) (A as: n7 : 7) (A as: n8 : 8) (A as: n9 : 9) (A as: n10 : 10) (A as: n11 : 11) (A as: n12 : 12) (A as: n13 : 13) (A as: n14 : 14) (A as: n15 : 15) (A as: n16 : 16) (A as: n17 : 17) (A as: n18 : 18) (A as: n19 : 19) (A as: n20 : 20) (A as: n21 : 21) (A as: n22 : 22) (A as: n23 : 23) (A as: n24 : 24) (A as: n25 : 25) (A as: n26 : 26) (A as: n27 : 27) (A as: n28 : 28) (A as: n29 : 29) (A as: n30 : 30) (A as: n31 : 31) (A as: n32 : 32) (A as: n33 : 33) (A as: n34 : 34) (A as: n35 : 35) (A as: n36 : 36) (A as: n37 : 37) (A as: n38 : 38) (A as: n39 : 39) (A as: n40 : 40) (A as: n41 : 41) (A as: n42 : 42) (A as: n43 : 43) (A as: n44 : 44) (A as: n45 : 45) (A as: n46 : 46) (A as: n47 : 47) (A as: n48 : 48) (A as: n49 : 49) (A as: n50 : 50) (A as: n51 : 51) (A as: n52 : 52) (A as: n53 : 53) (A as: n54 : 54) (A as: n55 : 55) (A as: n56 : 56) (A as: n57 : 57) (A as: n58 : 58) ("ls ../tmp/*/ | wc -l" shell:) NIL)
=> 0
=> NIL
=> Object DataBase is updated!
