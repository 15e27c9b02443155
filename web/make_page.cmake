# Puts the module's script into the page's template: -DTEMPLATE, -DMODULE, -DOUTPUT.
file(READ "${TEMPLATE}" page)
file(READ "${MODULE}" module)
# Inside a script element nothing may close it early.
string(FIND "${module}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "the module's script holds </script and cannot be put inside the page")
endif()
string(REPLACE "/*@VYR_MODULE@*/" "${module}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
