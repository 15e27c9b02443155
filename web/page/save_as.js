// SPDX-License-Identifier: MIT
    // 名前を付け保存 asks for the name, as the editor's save dialog does: it offers the name the
    // command keeps (the program's base name after an open, the whole name after a save), and
    // the name given takes ".vyr" by the same rule as there. A name that no file can have is
    // refused in the dialog, which stays open for another; a cancel saves nothing.
    const saveDialog = $("SaveDialog1");
    const saveName = $("saveName");
    const saveProblem = $("saveProblem");
    // The longest name the usual file systems keep: 255 bytes, in UTF-8 as names are written
    // here, the extension included.
    const kLongestName = 255;
    function nameProblem(typed, name) {
      if (/^\s*$/.test(typed)) return "ファイル名を入れてください。";
      if (/[\u0000-\u001f\u007f-\u009f]/.test(typed)) return "ファイル名にタブや改行などの制御文字は使えません。";
      if (/[/\\]/.test(typed)) return "ファイル名に「/」（スラッシュ）と「\\」（バックスラッシュ）は使えません。";
      if (encoder.encode(name).length > kLongestName) {
        return `ファイル名が長すぎます。「.vyr」を含めて、半角なら${kLongestName}文字、全角なら${Math.floor(kLongestName / 3)}文字までです。`;
      }
      return "";
    }
    function showNameProblem(problem) {
      saveProblem.textContent = problem;
      if (problem) saveName.setAttribute("aria-invalid", "true");
      else saveName.removeAttribute("aria-invalid");
    }
    function askSaveName() {
      saveName.value = names.list;
      showNameProblem("");
      saveDialog.showModal();
      saveName.focus();
      saveName.select();
    }
    $("saveForm").addEventListener("submit", (event) => {
      event.preventDefault();
      const typed = saveName.value;
      const name = withExtension(typed, ".vyr");
      const problem = nameProblem(typed, name);
      if (problem) {
        showNameProblem(problem);
        saveName.focus();
        return;
      }
      saveDialog.close();
      saveAs(name);
    });
    $("saveCancel").addEventListener("click", () => saveDialog.close());
    // A new problem is told at the next 保存, not while the name is being typed.
    saveName.addEventListener("input", () => showNameProblem(""));
