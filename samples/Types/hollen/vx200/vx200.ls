Ferlix format file compiler
Input file: /work/wt/wizard/samples/Types/hollen/vx200/vx200.fmt
Compilation complete.
