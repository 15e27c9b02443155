// SPDX-License-Identifier: MIT
    // 絵の説明: the picture told in words, a line for each statement that drew on it since it
    // was last cleared (made by the interpreter from the run, not from the pixels). It is the
    // canvas's accessible description and is readable, folded, under the picture. A run that
    // ends before its first line leaves the picture, and so its description, as they were.
    function showDescription() {
      vyr._vyr_description();
      $("description").textContent = slot(4);
    }
