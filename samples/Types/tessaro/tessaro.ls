Ferlix format file compiler
Input file: /work/wt/wizard/samples/Types/tessaro/tessaro.fmt
Compilation complete.
