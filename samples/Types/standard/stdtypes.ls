Ferlix format file compiler
Input file: /work/wt/wizard/samples/Types/standard/stdtypes.fmt
Compilation complete.
