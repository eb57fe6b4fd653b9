//# allFunctionsCalledOnLoad
// (V8's hint, first in the module's script: its functions are compiled as
// the script is read, beside the page's other work; see build_page.js.)
