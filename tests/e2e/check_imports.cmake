# Fails unless the Windows program PE imports from the DLLs in ALLOWED (a
# list, names as the file records them) and from no other, as OBJDUMP (a
# MinGW-w64 objdump) reads its import table.
# Usage: cmake -DPE=FILE -DOBJDUMP=TOOL -DALLOWED=A.dll;B.dll -P check_imports.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${PE} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${table}")
if(NOT lines)
  message(FATAL_ERROR "${PE} imports nothing: its import table was not read")
endif()
foreach(line IN LISTS lines)
  string(REPLACE "DLL Name: " "" dll "${line}")
  if(NOT dll IN_LIST ALLOWED)
    message(FATAL_ERROR "${PE} imports from ${dll}; it may import only from ${ALLOWED}")
  endif()
endforeach()
