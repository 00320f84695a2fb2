<?xml version="1.0" encoding="iso-8859-1"?>
<!-- The items of cps.xml: configuration property types. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="items[cpt]">
    <table class="items">
      <tr><th>Type</th><th>Index</th><th>Description</th><th>Values</th><th>Structure</th><th>Formats</th></tr>
      <xsl:for-each select="cpt">
        <tr id="{@id}">
          <td class="item-name"><xsl:value-of select="@id"/><xsl:call-template name="obsolete"/></td>
          <td><xsl:value-of select="@idx"/></td>
          <td><xsl:call-template name="labels"/><xsl:call-template name="hint"><xsl:with-param name="id" select="@id"/></xsl:call-template><xsl:apply-templates select="refs"/></td>
          <td class="values">
            <xsl:for-each select="default|min|max|invalid">
              <div><xsl:value-of select="local-name()"/>: <xsl:value-of select="."/></div>
            </xsl:for-each>
          </td>
          <td>
            <xsl:choose>
              <xsl:when test="inheriting = 'yes'">inherits the type of the property it applies to</xsl:when>
              <xsl:otherwise><xsl:call-template name="type-cell"/></xsl:otherwise>
            </xsl:choose>
          </td>
          <td><xsl:apply-templates select="formats"/></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>
</xsl:stylesheet>
