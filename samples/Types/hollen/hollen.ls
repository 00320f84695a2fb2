Ferlix format file compiler
Input file: /work/wt/wizard/samples/Types/hollen/hollen.fmt
Compilation complete.
