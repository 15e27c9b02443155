# SPDX-License-Identifier: MIT
# Puts the pages together.
#   -DTEMPLATE -DMODULE -DOUTPUT: the module's script into the page's template;
#   -DHELP -DFRAGMENT -DOUTPUT: the help page, the editor's help with the page's own
#     introduction and commands in place of the editor's, and the language between them.
if(DEFINED HELP)
  file(READ "${HELP}" help)
  file(READ "${FRAGMENT}" fragment)
  foreach(mark "<h1>" "<h2 id=\"screen\">" "<h2 id=\"menu\">" "<h2 id=\"errors\">")
    string(FIND "${help}" "${mark}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the help page ${HELP} has no ${mark}")
    endif()
    list(APPEND marks ${at})
  endforeach()
  list(GET marks 0 h1)
  list(GET marks 1 screen)
  list(GET marks 2 menu)
  list(GET marks 3 errors)
  string(SUBSTRING "${help}" 0 ${h1} head)
  math(EXPR length "${menu} - ${screen}")
  string(SUBSTRING "${help}" ${screen} ${length} language)
  string(SUBSTRING "${help}" ${errors} -1 tail)
  string(REPLACE "<!--@LANGUAGE@-->" "${language}" fragment "${fragment}")
  string(REPLACE "<title>ＶＹＲ ヘルプ</title>" "<title>ＶＹＲ ヘルプ（ブラウザ版）</title>" head "${head}")
  file(WRITE "${OUTPUT}" "${head}${fragment}\n${tail}")
  return()
endif()

file(READ "${TEMPLATE}" page)
file(READ "${MODULE}" module)
# Inside a script element nothing may close it early.
string(FIND "${module}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "the module's script holds </script and cannot be put inside the page")
endif()
string(REPLACE "/*@VYR_MODULE@*/" "${module}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
